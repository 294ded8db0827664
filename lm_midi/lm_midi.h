/*
  BEGIN_JUCE_MODULE_DECLARATION

   ID:               lm_midi
   vendor:           Larkmoor
   version:          2.0.5
   name:             Morvix MIDI model, engine, widgets and panels
   description:      The MIDI clip model, the slice engine and the editor of Morvix 2.
   dependencies:     juce_audio_utils
   minimumCppStandard: 17

  END_JUCE_MODULE_DECLARATION
*/

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

// Engine: folders and parameters
#include "engine/ProductFolders.h"
#include "engine/GuardedXml.h"
#include "engine/NonNormalisedFloatRange.h"
#include "engine/ParameterFunctions.h"
#include "engine/NonNormalisedParameterFloat.h"
#include "engine/AudioParameterBoolChangeBroadcaster.h"
#include "engine/AudioParamBoolGroup.h"

// Model
#include "model/TrackProperties.h"
#include "model/MidiProperties.h"
#include "model/TrackFilterProperties.h"
#include "model/TrackMidiMessage.h"
#include "model/Midi.h"
#include "model/Note.h"
#include "model/NoteSequence.h"
#include "model/IndexedNoteSequence.h"
#include "model/MidiFunctions.h"
