// Bridges JUCE's VST 2 code to Debian's fst headers.
//
// JUCE includes the SDK headers inside a namespace of its own, so nothing here
// may include a standard header.
//
// fst declares VstSpeakerArrangement with an open-ended `speakers[]` array, but
// JUCE allocates and fills speaker arrangements as if the struct held exactly 8
// speakers (the vendor's layout). Forwarded as it is, that compiles and then
// writes past the end of heap blocks in both the hosting code and the plug-in
// wrapper. So fst's type is renamed on the way in, and a struct of the same
// layout with a fixed array of 8 speakers takes its name.
//
// The same goes for VstPinProperties: fst's struct ends with the 8-byte short
// label, while the vendor's carries 48 reserved bytes after it, and JUCE's
// wrapper writes the short label with its terminating zero (9 bytes) into a
// struct the host provides, one byte past the end of fst's layout.
#pragma once

#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif

#define VstSpeakerArrangement FstOpenEndedSpeakerArrangement
#define VstPinProperties FstShortPinProperties
#include <pluginterfaces/fst/aeffectx.h>
#undef VstPinProperties
#undef VstSpeakerArrangement

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert (__builtin_offsetof (VstPinProperties, shortLabel)
                   == __builtin_offsetof (FstShortPinProperties, shortLabel),
               "the pin properties must keep fst's layout up to the short label");

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (__builtin_offsetof (VstSpeakerArrangement, speakers)
                   == __builtin_offsetof (FstOpenEndedSpeakerArrangement, speakers),
               "the fixed-size speaker arrangement must keep fst's layout");
static_assert (sizeof (VstSpeakerArrangement)
                   == sizeof (FstOpenEndedSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties),
               "eight speakers follow the header");
