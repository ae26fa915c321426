#include "app/CTarnixApp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include "app/BuildSkinsFolder.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/COtherInstance.h"
#include "app/CSkinSelect.h"
#include "app/HelpFile.h"
#include "app/RecentFileList.h"
#include "core/Exception.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "document/XMLDocument.h"
#include "res/ProgramImages.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/Application.h"
#include "ui/platform/AppShellBase.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CBitmapPool.h"

namespace {

constexpr const char* kDefaultSkin = "LightBlue";
// At most this much of the start-up failure text is shown.
constexpr std::size_t kStartupFailureLength = 100;
// At most this much of an exception's text joins the catch-all's question.
constexpr std::size_t kExceptionTextLength = 171;

int stopBox(const std::string& text)
{
    return ui::uiServices().messageBox(text, ui::MB_ICONSTOP, nullptr);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Where skin archives may lie, in the order they are tried: the folder the environment names,
// the "skins" folder beside the program, the installed share folder, and the build's own.
std::vector<std::filesystem::path> skinFolders()
{
    std::vector<std::filesystem::path> folders;
    if (const char* named = std::getenv("VOLMARA_SKINS_DIR"); named && *named) folders.emplace_back(named);
    const std::filesystem::path program(programFolder());
    folders.push_back(program / "skins");
    folders.push_back(program.parent_path() / "share" / "volmara" / "skins");
    folders.emplace_back(app::kBuildSkinsFolder);
    return folders;
}

} // namespace

CTarnixApp::CTarnixApp()
{
    onCommand(res::ID_FILE_NEW, [this] { OnFileNew(); });
    onCommand(res::ID_FILE_OPEN, [this] { OnFileOpen(); });
    onCommandRange(res::ID_FILE_MRU_FILE1, res::ID_FILE_MRU_FILE4, [this](unsigned id) { OnOpenRecentFile(id); });
    onCommand(res::ID_APP_ABOUT, [this] { OnAppAbout(); });
    onCommand(res::ID_GLOBAL_OPTIONS, [this] { OnGlobalOptions(); });
}

CTarnixApp::~CTarnixApp()
{
    // The window first: it still talks to the document while it ends.
    m_frame.reset();
    m_document.reset();
    m_network.reset();
}

bool CTarnixApp::scanRegistrationTokens(const std::string& commandLine)
{
    std::size_t from = 0;
    while (true) {
        const std::size_t mark = commandLine.find_first_of("-/", from);
        if (mark == std::string::npos) return false;
        const std::string rest = lower(commandLine.substr(mark + 1));
        if (rest == "unregserver" || rest == "regserver") return true;
        from = mark + 1;
    }
}

bool CTarnixApp::initComServer(const std::vector<std::string>& arguments)
{
    // Nothing is registered on this platform; the tokens only end the program, as they did
    // after registering.
    m_bComInitialised = true;
    std::string commandLine;
    for (const std::string& argument : arguments) commandLine += (commandLine.empty() ? "" : " ") + argument;
    if (scanRegistrationTokens(commandLine)) {
        m_bComInitialised = false;
        return false;
    }
    return true;
}

bool CTarnixApp::loadStartupSkin()
{
    ui::CBitmapPool* pool = ui::getBitmapPool();
    const std::string chosen = ui::Profile::getString("Settings", "Skin", kDefaultSkin);
    for (const std::string& name : {chosen, std::string(kDefaultSkin)}) {
        for (const std::filesystem::path& folder : skinFolders()) {
            if (ui::findSkinArchive(folder, name).empty()) continue;
            pool->setSkinsFolder(folder);
            if (pool->loadSkin(name)) return true;
        }
    }
    return false;
}

bool CTarnixApp::InitInstance(const std::vector<std::string>& arguments)
{
    ui::setMessageBoxCaption(std::string(res::stringOf<res::IDS_PROGRAM_NAME>()));
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(res::applicationIcon())));
    try {
        // The platform check of the original has nothing to check here: every Linux runs it.
        if (m_otherInstance.isAnotherInstanceRunning()) {
            stopBox(std::string(res::stringOf<res::IDS_THERE_ALREADY_ONE_INSTANCE>()));
            return false;
        }
        if (!initComServer(arguments)) return false;
        try {
            CXMLDocument probe(CTarnixDoc::DATA_FILE_VERSION);
        } catch (const CXMLDocument::CXMLCreationFailureException&) {
            stopBox(std::string(res::stringOf<res::IDS_XML_COMPONENT_MISSING>()));
            return false;
        }
        recentFileList().load();
        if (!loadStartupSkin()) {
            stopBox(std::string(res::stringOf<res::IDS_SKIN_DIRECTORY_SEEMS_CORRUPT>()));
            return false;
        }

        m_network = std::make_unique<CNetworkSession>();
        m_document = std::make_unique<CTarnixDoc>(*m_network);
        m_frame = std::make_unique<CMainFrame>(*m_document, *m_network, this);

        std::string file;
        // The file is the last word that is no option (options start with '-'; a word starting
        // with '/' is an absolute path here).
        for (const std::string& argument : arguments)
            if (!argument.empty() && argument[0] != '-') file = argument;
        if (!file.empty()) {
            if (!m_document->openDocument(file)) {
                stopBox("\"" + file + "\"" + std::string(res::stringOf<res::IDS_NOT_VALID_FILE_OR>()));
                return false;
            }
            recentFileList().add(m_document->GetPathName());
        } else {
            m_document->newDocument();
        }
        m_frame->restoreWindowPlacement();
        ui::postMessage(m_frame->handle(), ui::WM_APP_STARTUP, file.empty() ? 0 : CMainFrame::STARTUP_FILE_OPENED, 0);
        return true;
    } catch (...) {
        std::string text(res::loadString(res::IDS_SEVERE_PROBLEM_SHUT_DOWN,
                                         "A severe internal problem occured. The application will be shut down."
                                         "(LoadString failed!)"));
        stopBox(text.substr(0, kStartupFailureLength));
        return false;
    }
}

int CTarnixApp::Run()
{
    auto* application = qobject_cast<ui::Application*>(QCoreApplication::instance());
    if (application) application->setExceptionHandler([this](std::exception_ptr e) { onException(e); });
    const int result = QCoreApplication::exec();
    if (application) application->setExceptionHandler({});
    return result;
}

void CTarnixApp::onException(std::exception_ptr exception)
{
    std::string question(res::loadString(
        res::IDS_SEVERE_PROBLEM_ASK_SHUT_DOWN,
        "A severe internal problem occured. It's recommended that you save your work, shut down and restart the "
        "application.\nDo you want to shutdown now?\n\n (LoadString failed!)"));
    try {
        std::rethrow_exception(exception);
    } catch (const HARVEX::CException& e) {
        question += std::string(e.fullText()).substr(0, kExceptionTextLength);
    } catch (...) {
    }
    // No: the loop goes on with the same window and document.
    if (ui::uiServices().messageBox(question, ui::MB_YESNO | ui::MB_ICONSTOP, m_frame.get()) == ui::IDYES)
        QCoreApplication::exit(0);
}

int CTarnixApp::ExitInstance()
{
    m_bComInitialised = false;
    return 0;
}

CTarnixDoc* CTarnixApp::activeDocument()
{
    CMainFrame* frame = CMainFrame::mainFrame();
    return frame ? frame->getTarnixDoc() : nullptr;
}

bool CTarnixApp::openFile(const std::string& path)
{
    CTarnixDoc* document = activeDocument();
    // One open at a time: the window goes on while the file loads, and a request that reaches
    // it meanwhile (a recent file) is refused.
    if (!document || document->isOpening()) return false;
    document->clearOpenError();
    const bool opened = document->openDocument(path);
    if (opened) recentFileList().add(document->GetPathName());
    if (!document->getOpenError().empty()) stopBox(document->getOpenError());
    return opened;
}

void CTarnixApp::OnFileNew()
{
    if (CTarnixDoc* document = activeDocument(); document && !document->isOpening()) document->newDocument();
}

void CTarnixApp::OnFileOpen()
{
    ui::FileDialogRequest request;
    request.filter = ui::AppShellBase::fileFilter();
    request.defaultExtension = std::string(res::stringOf<res::IDS_FILE_EXTENSION>());
    CTarnixDoc* document = activeDocument();
    if (document && document->isOpening()) return;
    if (document) document->clearOpenError();
    // The folder of the file being worked on, as Save As starts there too; without a file the
    // dialog chooses.
    if (document && !document->GetPathName().empty())
        request.initialPath = std::filesystem::path(document->GetPathName()).parent_path().string();
    const std::optional<std::string> chosen = ui::uiServices().openFileDialog(request, CMainFrame::mainFrame());
    if (chosen) openFile(*chosen);
}

void CTarnixApp::OnOpenRecentFile(unsigned id)
{
    const auto index = static_cast<std::size_t>(id - res::ID_FILE_MRU_FILE1);
    const auto& entries = recentFileList().entries();
    if (index < entries.size()) openFile(std::string(entries[index]));
}

void CTarnixApp::OnAppAbout()
{
    CAboutDlg dialog(CMainFrame::mainFrame());
    dialog.doModal();
}

void CTarnixApp::OnGlobalOptions()
{
    CSkinSelect dialog(nullptr);
    dialog.doModal();
}
