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
#include "engine/utilities/RealtimeHandOver.h"
#include "engine/utilities/ProductFolders.h"
#include "engine/utilities/GuardedXml.h"
#include "engine/utilities/FileIdentity.h"
#include "engine/utilities/WholeFileWriter.h"
#include "engine/utilities/WholeFileReader.h"
#include "engine/utilities/MidiFileReader.h"
#include "engine/utilities/FileLock.h"
#include "engine/parameters/NonNormalisedFloatRange.h"
#include "engine/parameters/ParameterFunctions.h"
#include "engine/parameters/NonNormalisedParameterFloat.h"
#include "engine/parameters/AudioParameterBoolChangeBroadcaster.h"
#include "engine/parameters/AudioParamBoolGroup.h"

// Model
#include "model/TrackProperties.h"
#include "model/MidiProperties.h"
#include "model/TrackFilterProperties.h"
#include "model/TrackMidiMessage.h"
#include "model/FilterSwitches.h"
#include "model/Midi.h"
#include "model/Note.h"
#include "model/MessageSequenceBuilder.h"
#include "model/NoteOffPairing.h"
#include "model/NoteSequence.h"
#include "model/NoteBucketIndex.h"
#include "model/IndexedNoteSequence.h"
#include "model/MidiFunctions.h"
#include "model/MidiPitchUtils.h"
#include "model/ChordTypeToIntervalArray.h"
#include "model/ChordTokenizerFunctions.h"
#include "model/ChordTokenizer.h"

// Engine: pads
#include "engine/sources/SliceRange.h"
#include "engine/sources/SliceGeometry.h"
#include "engine/sources/SliceIndexList.h"
#include "engine/utilities/AtomicShortMessage.h"
#include "engine/sources/MappingSlot.h"
#include "engine/sources/MidiMapping.h"
#include "engine/sources/SingleMidiState.h"
#include "engine/sources/MidiSamplerSource.h"
#include "engine/sources/SingleMidiSamplerSource.h"
#include "engine/sources/MidiSampleArray.h"

// Engine: capture, settings and folders
#include "engine/utilities/AppTempFileDeleter.h"
#include "engine/sources/GrabMidi.h"
#include "engine/settings/FavPath.h"
#include "engine/settings/FavPathListModel.h"
#include "engine/settings/FavPathComparator.h"
#include "engine/settings/SettingsFileLock.h"
#include "engine/settings/MergingPropertiesFile.h"
#include "engine/settings/SettingsFileAccess.h"
#include "engine/settings/MidiFileFilter.h"
#include "engine/settings/InstrumentFileFilter.h"
#include "engine/settings/LMAppProperties.h"
#include "engine/settings/BrowsedDirectoryManager.h"
#include "engine/settings/MidiBrowsedDirectoryManager.h"
#include "engine/settings/InstrumentBrowsedDirectoryManager.h"

// Engine: players and the preview synthesiser
#include "engine/players/ChannelNoteNumberMidiMessageWrapper.h"
#include "engine/players/NoteOffManager.h"
#include "engine/players/MidiBufferEvents.h"
#include "engine/players/MidiBufferAppender.h"
#include "engine/players/SoundingNotes.h"
#include "engine/players/RangedMidiBuffer.h"
#include "engine/players/MidiBufferProcessor.h"
#include "engine/parameters/ProcessorProperties.h"
#include "engine/players/TrackMidiBuffer.h"
#include "engine/players/LoopClock.h"
#include "engine/players/Transport.h"
#include "engine/players/RenderNote.h"
#include "engine/players/ClipWindowIndex.h"
#include "engine/players/LoadedClip.h"
#include "engine/players/MidiPlayerProcessor.h"
#include "engine/processors/MidiSampler.h"
#include "engine/processors/SineWaveSound.h"
#include "engine/processors/SineWaveVoice.h"
#include "engine/processors/SineWaveSynthesiser.h"
#include "engine/processors/SineWaveSynthProcessor.h"

// Engine: combined source
#include "engine/sources/MultiMidiSamplerSource.h"

// Engine: the MIDI engine
#include "engine/processors/MidiProcessor.h"

// Engine: presets and the plug-in processor
#include "engine/presets/MPresetManager.h"
#include "engine/presets/MorvixMappingPresetManager.h"
#include "engine/presets/MorvixPresetManager.h"
#include "engine/processors/MorvixMixerProcessor.h"

// Widgets: look-and-feel, typefaces, skins and the small widgets
#include "widgets/look/GuiSize.h"
#include "widgets/look/SkinImages.h"
#include "widgets/look/DisplayTypeface.h"
#include "widgets/look/IconShapes.h"
#include "widgets/look/LookAndFeel_LM.h"
#include "widgets/look/LookAndFeel_LM_DocumentWindowButton.h"
#include "widgets/look/SharedDefaultLookAndFeel.h"
#include "widgets/look/EditorPopups.h"
#include "widgets/look/EditorCallOut.h"
#include "widgets/controls/SectionLabel.h"
#include "widgets/controls/EditableLabel.h"
#include "widgets/controls/ResizableImageButton.h"
#include "widgets/controls/ParameterButton.h"
#include "widgets/controls/ChannelButton.h"
#include "widgets/controls/ParameterValueBox.h"
#include "widgets/controls/ParameterIncDecBox.h"
#include "widgets/controls/ParameterIncDecSkipBox.h"
#include "widgets/controls/CustomTabbedComponent.h"
#include "widgets/controls/ChannelButtonGroup.h"
#include "widgets/controls/MidiChannelFilter.h"
#include "widgets/controls/TrackListChoice.h"
#include "widgets/controls/MidiTrackFilter.h"
#include "widgets/controls/AlertComponent.h"
#include "widgets/controls/InfoButton.h"
#include "widgets/controls/InfoLabelComponent.h"
#include "widgets/focus/x11/HostWindowLink.h"
#include "widgets/focus/EditorKeyboardFocus.h"
#include "widgets/focus/EditorWindowRouting.h"
#include "widgets/browser/DesktopHooks.h"
#include "widgets/browser/DraggableFile.h"
#include "widgets/browser/CustomFileListComponent.h"
#include "widgets/browser/CustomFileBrowserComponent.h"
#include "widgets/browser/MidiFileBrowser.h"

// Panels: the editor's main area, preset bars and dialogs
#include "panels/dialogs/WebLinks.h"
#include "panels/dialogs/DialogPainter.h"
#include "panels/dialogs/SettingsComponents.h"
#include "panels/dialogs/Settings.h"
#include "panels/dialogs/LinkDialog.h"
#include "panels/dialogs/About.h"
#include "panels/dialogs/Contact.h"
#include "panels/presets/PresetPanel.h"
#include "panels/presets/BindingUtilityPanel.h"
#include "panels/properties/Tab.h"
#include "panels/properties/SlicePanel.h"
#include "panels/properties/FilterPanel.h"
#include "panels/properties/ArrangePanel.h"
#include "panels/properties/CellPropertyPanel.h"
#include "panels/main/roll/MidiPlayerView.h"
#include "panels/main/roll/MidiPlayheadView.h"
#include "panels/main/grid/PadChange.h"
#include "panels/main/grid/GridKeyboardComponent.h"
#include "panels/main/grid/CellGridPanel.h"
#include "panels/main/BrowsePanel.h"
#include "panels/main/MainCellGridPanel.h"
