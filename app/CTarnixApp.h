#pragma once
// The program's application object: the start-up checks (a second instance is refused, the XML
// component is probed, the skin is loaded with LightBlue as the fallback), the document and its
// main window, the command line (a file to open; "RegServer"/"UnregServer" end the program at
// once, there being nothing to register here), and the message loop with its catch-all that lets
// the user decide whether the program goes on after an unexpected error. It handles the
// commands File New, File Open, the recent files, About and the skin choice.
#include <memory>
#include <string>
#include <vector>

#include "app/COtherInstance.h"
#include "ui/platform/CmdTarget.h"

class CMainFrame;
class CTarnixDoc;
class INetworkSession;

class CTarnixApp : public ui::CmdTarget {
public:
    CTarnixApp();
    ~CTarnixApp() override;

    // True when the program is to run its message loop. arguments are the command line's
    // words after the program's name.
    bool InitInstance(const std::vector<std::string>& arguments);
    // The message loop with the catch-all; the exit code.
    int Run();
    int ExitInstance();

    CTarnixDoc* document() const { return m_document.get(); }
    CMainFrame* mainFrame() const { return m_frame.get(); }

    // The registration tokens: the rest of the command line after a '-' or '/' compared whole,
    // without regard to case. True when one was found (the program then ends).
    static bool scanRegistrationTokens(const std::string& commandLine);
    // Loads the skin named in the profile, else LightBlue, from the first skins folder that
    // holds it; false when none loads.
    static bool loadStartupSkin();

    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(unsigned id);
    void OnAppAbout();
    void OnGlobalOptions();

private:
    // The document of the program's main window, which the commands act on.
    static CTarnixDoc* activeDocument();
    bool initComServer(const std::vector<std::string>& arguments);
    bool openFile(const std::string& path);
    void onException(std::exception_ptr exception);

    bool m_bComInitialised = false;
    // Holds the settings folder's lock while the program runs.
    COtherInstance m_otherInstance;
    std::unique_ptr<INetworkSession> m_network;
    std::unique_ptr<CTarnixDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
