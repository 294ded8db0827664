#include "MidiProperties.h"

namespace lm
{

namespace
{

// A signature event is only trusted when it carries both data bytes its type
// needs; a short one would make JUCE read past the message.
bool hasMetaEventOfType (const juce::MidiMessage& message, int type, int minimumDataBytes)
{
    return message.getRawDataSize() >= 2
        && message.getMetaEventType() == type
        && message.getMetaEventLength() >= minimumDataBytes;
}

constexpr int timeSignatureType = 0x58;
constexpr int keySignatureType = 0x59;

// Denominators above 2^7 are not real music and a large exponent would
// overflow the shift that turns it into a denominator.
constexpr int maxDenominatorExponent = 7;

bool isUsableTimeSignature (const juce::MidiMessage& message)
{
    return hasMetaEventOfType (message, timeSignatureType, 2)
        && message.getMetaEventData()[1] <= maxDenominatorExponent;
}

bool isUsableKeySignature (const juce::MidiMessage& message)
{
    return hasMetaEventOfType (message, keySignatureType, 2);
}

// A time-signature event that cannot be read is ignored, as if the file had
// not held it; any other kind of message in the list still counts as a change.
bool countsAsTimeSignatureChange (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() >= 2 && message.getMetaEventType() == timeSignatureType)
        return isUsableTimeSignature (message);

    return true;
}

} // namespace

MidiProperties::MidiProperties()
    : majorSharpKeys ({ "C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#", "E#", "B#", "Fx", "Cx" }),
      minorSharpKeys ({ "Am", "Em", "Bm", "F#m", "C#m", "G#m", "D#m", "A#m", "E#m", "B#m", "Fxm", "Cxm", "Gxm", "Dxm", "Axm" }),
      majorFlatKeys ({ "C", "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb", "Fb", "Bbb", "Ebb", "Abb", "Dbb", "Gbb", "Cbb" }),
      minorFlatKeys ({ "Am", "Dm", "Gm", "Cm", "Fm", "Bbm", "Ebm", "Abm", "Dbm", "Gbm", "Cbm", "Fbm", "Bbbm", "Ebbm", "Abbm" })
{
}

std::pair<int, int> MidiProperties::getTimeSigAtBeats (double beats) const
{
    const std::pair<int, int> commonTime { 4, 4 };

    if (timeSignatures.isEmpty())
        return commonTime;

    const auto tick = (double) juce::roundToInt (beats * (double) ticksPerQuarterNote);
    const juce::MidiMessage* chosen = nullptr;

    for (const auto& message : timeSignatures)
        if (message.getTimeStamp() <= tick && countsAsTimeSignatureChange (message))
            chosen = &message;

    if (chosen == nullptr || ! isUsableTimeSignature (*chosen))
        return commonTime;

    int numerator = 4, denominator = 4;
    chosen->getTimeSignatureInfo (numerator, denominator);
    return { numerator, denominator };
}

juce::String MidiProperties::getKeySigFromMidiMessage (juce::MidiMessage message) const
{
    if (! isUsableKeySignature (message))
        return {};

    const auto sharpsOrFlats = message.getKeySignatureNumberOfSharpsOrFlats();
    const auto isMajor = message.isKeySignatureMajorKey();

    const auto& table = isMajor ? (sharpsOrFlats >= 0 ? majorSharpKeys : majorFlatKeys)
                                : (sharpsOrFlats >= 0 ? minorSharpKeys : minorFlatKeys);

    const auto index = std::abs (sharpsOrFlats);
    return juce::isPositiveAndBelow (index, table.size()) ? table.getReference (index) : juce::String();
}

} // namespace lm
