/*
 * Runs every test with the JUCE test environment installed globally.
 */
#include "../support/JuceTestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
    return RUN_ALL_TESTS();
}
