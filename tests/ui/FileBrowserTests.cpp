// Opening the presets folder: the path reaches the file browser as one argument, never a shell.
#include "TestHelpers.h"
#include "ui/FileBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvan::test;

#if JUCE_LINUX
TEST (FileBrowser, AFolderNameThatLooksLikeACommandIsOnlyAnArgument)
{
    const ScopedDataFolder scratch;
    const auto bin = scratch.get().getChildFile ("bin");
    const auto record = scratch.get().getChildFile ("argument.txt");
    const auto marker = scratch.get().getChildFile ("ran");
    ASSERT_TRUE (bin.createDirectory());

    // A stand-in browser that writes down what it was given.
    const auto fake = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > '" + record.getFullPathName() + ".tmp' && mv '"
                                       + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n",
                                       false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    const auto folder = scratch.get().getChildFile ("x $(touch " + marker.getFullPathName() + ") `touch " + marker.getFullPathName() + "`");
    ASSERT_TRUE (folder.createDirectory());

    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
    const bool started = orui::openFolderInFileBrowser (folder);
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (started);

    // The browser runs detached; wait for its note (generously: this only bounds a hang).
    for (int i = 0; i < 1000 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName());
    EXPECT_FALSE (marker.exists());
    EXPECT_FALSE (orui::openFolderInFileBrowser (scratch.get().getChildFile ("missing")));
}
#endif
