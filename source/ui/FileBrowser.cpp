#include "ui/FileBrowser.h"

#if JUCE_LINUX || JUCE_BSD
    #include <sys/wait.h>
    #include <unistd.h>
#endif

namespace orui
{
bool openFolderInFileBrowser (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
#if JUCE_LINUX || JUCE_BSD
    // The framework's reveal runs "/bin/sh -c" with the path inside quotes. Here the browser gets the
    // path as its argument. Started from a short-lived child, so no zombie is left behind.
    const std::string path = folder.getFullPathName().toStdString();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        setsid();
        if (fork() == 0)
        {
            execlp ("xdg-open", "xdg-open", path.c_str(), static_cast<char*> (nullptr));
            _exit (127);
        }
        _exit (0);
    }
    int status = 0;
    return waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
#else
    folder.revealToUser(); // Windows and macOS pass the path to the browser without a shell
    return true;
#endif
}
} // namespace orui
