// The lm_midi module is compiled as this one unit.
#include "lm_midi.h"

// Engine: folders and parameters
#include "engine/ProductFolders.cpp"
#include "engine/GuardedXml.cpp"
#include "engine/ParameterFunctions.cpp"
#include "engine/NonNormalisedParameterFloat.cpp"
#include "engine/AudioParameterBoolChangeBroadcaster.cpp"
#include "engine/AudioParamBoolGroup.cpp"

// Model
#include "model/MidiProperties.cpp"
#include "model/Midi.cpp"
#include "model/Note.cpp"
#include "model/NoteSequence.cpp"
#include "model/IndexedNoteSequence.cpp"
#include "model/MidiFunctions.cpp"
