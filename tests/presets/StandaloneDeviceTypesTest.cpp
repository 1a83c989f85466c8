#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

// The standalone's audio settings list the device types its device manager offers.
TEST (StandaloneAudio, OffersAlsaAndJack)
{
    juce::AudioDeviceManager manager;
    juce::StringArray names;

    for (auto* type : manager.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}
