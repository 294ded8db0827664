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
#include "model/MidiPitchUtils.cpp"
#include "model/ChordTypeToIntervalArray.cpp"
#include "model/ChordTokenizerFunctions.cpp"
#include "model/ChordTokenizer.cpp"

// Engine: pads
#include "engine/AtomicShortMessage.cpp"
#include "engine/MappingSlot.cpp"
#include "engine/MidiMapping.cpp"
#include "engine/SingleMidiState.cpp"
#include "engine/MidiSamplerSource.cpp"
#include "engine/SingleMidiSamplerSource.cpp"
#include "engine/MidiSampleArray.cpp"

// Engine: capture, settings and folders
#include "engine/AppTempFileDeleter.cpp"
#include "engine/GrabMidi.cpp"
#include "engine/FavPathListModel.cpp"
#include "engine/FavPathComparator.cpp"
#include "engine/SettingsFileAccess.cpp"
#include "engine/MidiFileFilter.cpp"
#include "engine/InstrumentFileFilter.cpp"
#include "engine/LMAppProperties.cpp"
#include "engine/BrowsedDirectoryManager.cpp"
#include "engine/MidiBrowsedDirectoryManager.cpp"
#include "engine/InstrumentBrowsedDirectoryManager.cpp"

// Engine: players and the preview synthesiser
#include "engine/NoteOffManager.cpp"
#include "engine/MidiBufferAppender.cpp"
#include "engine/SoundingNotes.cpp"
#include "engine/TrackMidiBuffer.cpp"
#include "engine/ClipWindowIndex.cpp"
#include "engine/LoadedClip.cpp"
#include "engine/MidiPlayerProcessor.cpp"
#include "engine/MidiSampler.cpp"
#include "engine/SineWaveSound.cpp"
#include "engine/SineWaveVoice.cpp"
#include "engine/SineWaveSynthesiser.cpp"
#include "engine/SineWaveSynthProcessor.cpp"

// Engine: combined source
#include "engine/MultiMidiSamplerSource.cpp"

// Engine: the MIDI engine
#include "engine/MidiProcessor.cpp"

// Engine: presets and the plug-in processor
#include "engine/MPresetManager.cpp"
#include "engine/MorvixMappingPresetManager.cpp"
#include "engine/MorvixPresetManager.cpp"
#include "engine/MorvixMixerProcessor.cpp"

// Widgets
#include "widgets/GuiSize.cpp"
#include "widgets/SkinImages.cpp"
#include "widgets/DisplayTypeface.cpp"
#include "widgets/IconShapes.cpp"
#include "widgets/LookAndFeel_LM.cpp"
#include "widgets/SharedDefaultLookAndFeel.cpp"
#include "widgets/EditorPopups.cpp"
#include "widgets/SectionLabel.cpp"
#include "widgets/ResizableImageButton.cpp"
#include "widgets/ParameterButton.cpp"
#include "widgets/ChannelButton.cpp"
#include "widgets/ParameterValueBox.cpp"
#include "widgets/ParameterIncDecBox.cpp"
#include "widgets/ParameterIncDecSkipBox.cpp"
#include "widgets/AlertComponent.cpp"
#include "widgets/DesktopHooks.cpp"
#include "widgets/DraggableFile.cpp"
#include "widgets/MidiFileBrowser.cpp"

// Panels
#include "panels/WebLinks.cpp"
#include "panels/DialogPainter.cpp"
#include "panels/Settings.cpp"
#include "panels/LinkDialog.cpp"
#include "panels/About.cpp"
#include "panels/Contact.cpp"
#include "panels/PresetPanel.cpp"
#include "panels/BindingUtilityPanel.cpp"
#include "panels/ArrangePanel.cpp"
#include "panels/CellPropertyPanel.cpp"
#include "panels/MidiPlayerView.cpp"
#include "panels/MidiPlayheadView.cpp"
#include "panels/GridKeyboardComponent.cpp"
#include "panels/CellGridPanel.cpp"
#include "panels/BrowsePanel.cpp"
#include "panels/MainCellGridPanel.cpp"
