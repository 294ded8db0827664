// The VST 2 interface as JUCE expects to find it in the vendor's SDK, forwarded
// to Debian's fst headers (a free re-implementation). See VstInterface.h.
#include "../../VstInterface.h"
