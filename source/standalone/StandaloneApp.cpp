// The standalone application: the framework's device host around the processor, in our own window
// with the song player above the editor, started only where it can run (a display to show it on,
// a settings file the framework can read safely).
// Our headers come first: the framework's plug-in client headers define Component as a macro.
#include "plugin/OrvanProcessor.h"
#include "standalone/PlayerWindow.h"
#include "ui/LookAndFeel.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "state/StandaloneSettings.h"

#include <dlfcn.h>
#include <iostream>

namespace
{
const char* const usage = "Usage: orvan [--help] [--version] [SONG]\n"
                          "ORVAN, a stereo mastering clipper and limiter: the standalone application.\n"
                          "SONG (WAV, AIFF, FLAC, Ogg or MP3) opens in its player, ready to play through ORVAN,\n"
                          "compare with the original and export the master; without one, the last song opens.\n"
                          "Its Audio button chooses the audio device.\n"
                          "To master audio files without a window, use orvan-render.\n";

/** Whether a window can be shown: the X display named by DISPLAY answers. The framework itself
    would crash creating its first window without one. */
bool displayAnswers()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return false;
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    void* display = open != nullptr && close != nullptr ? open (nullptr) : nullptr;
    if (display != nullptr)
        close (display);
    dlclose (x11);
    return display != nullptr;
}

class OrvanStandaloneApp : public juce::JUCEApplication
{
public:
    OrvanStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // A damaged settings file (a pipe, a device, endless nesting) would hang or crash the
        // framework at every start: it is set aside, and the next start is clean.
        const auto file = orvan::standaloneSettingsFile();
        const auto aside = orvan::setAsideUnsafeStandaloneSettings (file);
        if (aside != juce::File())
            std::cerr << "orvan: " << file.getFullPathName() << " could not be read; it was moved to "
                      << aside.getFullPathName() << " and the defaults are used\n";
        auto* settings = orvan::isSafeStandaloneSettings (file) ? appProperties.getUserSettings() : nullptr;

        // The framework's dialogs (devices, files, questions) in the editor's palette and font.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        holder = std::make_unique<juce::StandalonePluginHolder> (settings, false);
        auto* processor = dynamic_cast<OrvanProcessor*> (holder->processor.get());
        if (processor == nullptr)
        {
            quit();
            return;
        }
        processor->setInputFeed (&songPlayer);
        unmuteInputOnJack (settings);
        deviceHost = std::make_unique<orvan::player::DeviceHost> (orvan::player::DeviceHost {
            holder->getMuteInputValue(), [this] { holder->showAudioSettingsDialog(); }, [this] { holder->savePluginState(); } });
        mainWindow = std::make_unique<orvan::player::PlayerWindow> (*processor, songPlayer, settings, *deviceHost);
        mainWindow->setVisible (true);
        mainWindow->getContent().grabKeyboardFocus();
        openSongFromCommandLine();
    }

    void openSongFromCommandLine()
    {
        auto& strip = mainWindow->getContent().getStrip();
        for (const auto& arg : getCommandLineParameterArray())
            if (! arg.startsWith ("-"))
            {
                strip.openSong (juce::File::getCurrentWorkingDirectory().getChildFile (arg));
                return;
            }
        strip.reopenLastSong();
    }

    /** On JACK the routing is explicit: nothing reaches the input unless someone connects it, so
        there is no feedback loop to guard against, and a muted input would only leave ORVAN
        silent. The input starts unmuted there, unless the user muted it before. */
    void unmuteInputOnJack (juce::PropertiesFile* settings)
    {
        const bool chosenBefore = settings != nullptr && settings->containsKey ("shouldMuteInput");
        if (! chosenBefore && holder->deviceManager.getCurrentAudioDeviceType() == "JACK")
            holder->getMuteInputValue().setValue (false);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        if (holder != nullptr)
            holder->savePluginState();
        holder = nullptr; // stops the audio before the song player goes
        appProperties.saveIfNeeded();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void systemRequestedQuit() override
    {
        if (holder != nullptr)
            holder->savePluginState();
        quit();
    }

private:
    juce::ApplicationProperties appProperties;
    zel::zel_default::LookAndFeel lookAndFeel;
    orvan::player::SongPlayer songPlayer; // outlives the audio that reads it
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<orvan::player::DeviceHost> deviceHost;
    std::unique_ptr<orvan::player::PlayerWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new OrvanStandaloneApp();
}

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        if (arg == "--version")
        {
            std::cout << "orvan " << JucePlugin_VersionString << "\n";
            return 0;
        }
    }
    if (! displayAnswers())
    {
        std::cerr << "orvan: ORVAN needs a graphical session, and no display answers here (DISPLAY is "
                  << (std::getenv ("DISPLAY") != nullptr ? "set but not reachable" : "not set")
                  << "); orvan-render masters audio files without one\n";
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
