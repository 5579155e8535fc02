#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The work of the scanner program "PluginScannerX64" (Source/app/ScannerMain.cpp), which the
    plug-in manager runs as a child process so that a plug-in that crashes while it is examined
    never takes the program down.

    Scan mode ("childProcessMode", "scanVST" or "scanVST3", "quitOnceScanned") looks for plug-in
    files of one format in the folders stored under "lastPluginScanPath_<format>" in the plug-in
    list file ("PluginsX64.xml"; the format's default folders when there is none). Each file is
    examined by a child process of its own: the same program in its one-file mode ("scanFile",
    format, file, result file), which writes what it found into the result file. A child that
    ends without a result (it crashed) or that hangs puts the file on the known list's blacklist,
    which the plug-in manager shows as "Crashed"; a file that gives no types goes into
    "FailedPluginList". After every file the known list and the failed list are written into the
    plug-in list file, and the file being examined is kept under "ScannerCurrentFile", so that a
    reader sees the scan progress and a scan started again skips what is done. A complete scan
    exits with 100.

    Nothing passes to the program that started the scan but the plug-in list file and the exit
    code. Processes are started with argument lists, never through a shell.

    The one-file child runs the examined plug-in's own code, which may write anything into the
    result file. Its answer is therefore checked where it is read (examineInChild): only types of
    the examined file and format are kept, at most maxTypesPerFile of them, and the rest is
    counted in the result's message. The scan builds its list in a map keyed by identifier, so a
    long answer costs time in proportion to its length.
*/
class PluginScanner final
{
public:
    static constexpr int scanCompleteExitCode = 100;
    static constexpr int badArgumentsExitCode = 2;
    static constexpr int noListFileExitCode = 3;

    /** The program's work for its arguments (without the program itself); the exit code. */
    static int run (const juce::StringArray& arguments);

    /** The scanner program: "PluginScannerX64" beside the running executable, or the one set. */
    static juce::File getProgram();

    /** Uses another scanner program (tests; an empty file goes back to the default). */
    static void setProgram (const juce::File& program);

    /** The arguments that start a scan of a format (the program itself first). */
    static juce::StringArray getScanArguments (const juce::File& scannerProgram, const juce::String& formatName);

    /** The key of the plug-in list file holding the folders to scan for a format, as a
        juce::FileSearchPath text. */
    static juce::String getSearchPathKey (const juce::String& formatName)   { return "lastPluginScanPath_" + formatName; }

    /** The key of the plug-in list file holding the file being examined (empty between files). */
    static constexpr const char* currentFileKey = "ScannerCurrentFile";

    /** The key of the plug-in list file holding how far the scan is: "<n>/<total>", the place of
        the file being examined among the format's plug-in files (empty between scans). */
    static constexpr const char* progressKey = "ScannerProgress";

    //==============================================================================
    /** What examining one file in a child process came to. */
    struct FileResult
    {
        enum class Outcome { found, failed, crashed };

        Outcome outcome = Outcome::crashed;
        juce::OwnedArray<juce::PluginDescription> types;
        juce::String message;
        int numForeign = 0;        ///< types of the answer that named another file or format: left out
        int numBeyondLimit = 0;    ///< types of the examined file past maxTypesPerFile: left out
    };

    /** The most types one plug-in file may bring into the catalogue (a shell plug-in holds a few
        hundred). */
    static constexpr int maxTypesPerFile = 1000;

    /** True when a type that examining a file answered belongs to that file and format. */
    static bool isTypeOfFile (const juce::PluginDescription& type, const juce::String& formatName,
                              const juce::String& fileOrIdentifier);

    /** Examines one plug-in file (or identifier) of a format in a child process: the scanner
        program in its one-file mode, ended when it runs longer than timeoutMs or when
        shouldStop (asked while it waits) says so. Waits for the child, so not on the message
        thread; the child is always reaped. */
    static FileResult examineInChild (const juce::File& scannerProgram,
                                      const juce::String& formatName,
                                      const juce::String& fileOrIdentifier,
                                      int timeoutMs = defaultFileTimeoutMs,
                                      const std::function<bool()>& shouldStop = {});

    static constexpr int defaultFileTimeoutMs = 60000;

private:
    static int scanFormat (const juce::String& formatName);
    static int scanOneFile (const juce::String& formatName, const juce::String& fileOrIdentifier, const juce::File& resultFile);

    PluginScanner() = delete;
};
