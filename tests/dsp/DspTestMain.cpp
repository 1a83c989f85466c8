#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// The effect model is a timer and an action broadcaster; both want a MessageManager to exist.
class MessageManagerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override { juce::MessageManager::deleteInstance(); }
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new MessageManagerEnvironment);
    return RUN_ALL_TESTS();
}
