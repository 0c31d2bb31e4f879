#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** A fixture that gives each test a fresh, empty temporary folder and deletes it afterwards. */
class TempFolder : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }
};
