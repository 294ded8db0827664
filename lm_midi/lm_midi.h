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

// Engine: folders, the hand-over to the audio thread, and parameters
#include "engine/RealtimeHandOver.h"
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
#include "model/NoteBucketIndex.h"
#include "model/IndexedNoteSequence.h"
#include "model/MidiFunctions.h"
#include "model/MidiPitchUtils.h"
#include "model/ChordTypeToIntervalArray.h"
#include "model/ChordTokenizerFunctions.h"
#include "model/ChordTokenizer.h"

// Engine: pads
#include "engine/SliceRange.h"
#include "engine/SliceIndexList.h"
#include "engine/AtomicShortMessage.h"
#include "engine/MappingSlot.h"
#include "engine/MidiMapping.h"
#include "engine/SingleMidiState.h"
#include "engine/MidiSamplerSource.h"
#include "engine/SingleMidiSamplerSource.h"
#include "engine/MidiSampleArray.h"

// Engine: capture, settings and folders
#include "engine/AppTempFileDeleter.h"
#include "engine/GrabMidi.h"
#include "engine/FavPath.h"
#include "engine/FavPathListModel.h"
#include "engine/FavPathComparator.h"
#include "engine/MergingPropertiesFile.h"
#include "engine/SettingsFileAccess.h"
#include "engine/MidiFileFilter.h"
#include "engine/InstrumentFileFilter.h"
#include "engine/LMAppProperties.h"
#include "engine/BrowsedDirectoryManager.h"
#include "engine/MidiBrowsedDirectoryManager.h"
#include "engine/InstrumentBrowsedDirectoryManager.h"

// Engine: players and the preview synthesiser
#include "engine/ChannelNoteNumberMidiMessageWrapper.h"
#include "engine/NoteOffManager.h"
#include "engine/MidiBufferEvents.h"
#include "engine/MidiBufferAppender.h"
#include "engine/SoundingNotes.h"
#include "engine/RangedMidiBuffer.h"
#include "engine/MidiBufferProcessor.h"
#include "engine/ProcessorProperties.h"
#include "engine/TrackMidiBuffer.h"
#include "engine/Transport.h"
#include "engine/RenderNote.h"
#include "engine/ClipWindowIndex.h"
#include "engine/LoadedClip.h"
#include "engine/MidiPlayerProcessor.h"
#include "engine/MidiSampler.h"
#include "engine/SineWaveSound.h"
#include "engine/SineWaveVoice.h"
#include "engine/SineWaveSynthesiser.h"
#include "engine/SineWaveSynthProcessor.h"

// Engine: combined source
#include "engine/MultiMidiSamplerSource.h"

// Engine: the MIDI engine
#include "engine/MidiProcessor.h"

// Engine: presets and the plug-in processor
#include "engine/MPresetManager.h"
#include "engine/MorvixMappingPresetManager.h"
#include "engine/MorvixPresetManager.h"
#include "engine/MorvixMixerProcessor.h"

// Widgets: look-and-feel, typefaces, skins and the small widgets
#include "widgets/GuiSize.h"
#include "widgets/SkinImages.h"
#include "widgets/DisplayTypeface.h"
#include "widgets/IconShapes.h"
#include "widgets/LookAndFeel_LM.h"
#include "widgets/LookAndFeel_LM_DocumentWindowButton.h"
#include "widgets/SharedDefaultLookAndFeel.h"
#include "widgets/EditorPopups.h"
#include "widgets/SectionLabel.h"
#include "widgets/ResizableImageButton.h"
#include "widgets/ParameterButton.h"
#include "widgets/ChannelButton.h"
#include "widgets/ParameterValueBox.h"
#include "widgets/ParameterIncDecBox.h"
#include "widgets/ParameterIncDecSkipBox.h"
#include "widgets/CustomTabbedComponent.h"
#include "widgets/ChannelButtonGroup.h"
#include "widgets/MidiChannelFilter.h"
#include "widgets/TrackListChoice.h"
#include "widgets/MidiTrackFilter.h"
#include "widgets/AlertComponent.h"
#include "widgets/InfoButton.h"
#include "widgets/InfoLabelComponent.h"
#include "widgets/DesktopHooks.h"
#include "widgets/DraggableFile.h"
#include "widgets/CustomFileListComponent.h"
#include "widgets/CustomFileBrowserComponent.h"
#include "widgets/MidiFileBrowser.h"

// Panels: the editor's main area, preset bars and dialogs
#include "panels/WebLinks.h"
#include "panels/DialogPainter.h"
#include "panels/SettingsComponents.h"
#include "panels/Settings.h"
#include "panels/LinkDialog.h"
#include "panels/About.h"
#include "panels/Contact.h"
#include "panels/PresetPanel.h"
#include "panels/BindingUtilityPanel.h"
#include "panels/Tab.h"
#include "panels/SlicePanel.h"
#include "panels/FilterPanel.h"
#include "panels/ArrangePanel.h"
#include "panels/CellPropertyPanel.h"
#include "panels/MidiPlayerView.h"
#include "panels/MidiPlayheadView.h"
#include "panels/GridKeyboardComponent.h"
#include "panels/CellGridPanel.h"
#include "panels/BrowsePanel.h"
#include "panels/MainCellGridPanel.h"
