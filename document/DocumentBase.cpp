/*
 * Runs the document commands as fixed sequences around the virtual steps. New, open and close
 * first pass SaveModified, which can itself run a whole save, and they stop there when it answers
 * false. Open and save take over the path only after their step has succeeded. The modified flag
 * is cleared here just for new and closed documents; after an open or a save it is left to the
 * overriding step.
 */
#include "document/DocumentBase.h"

#include "document/AppShell.h"

namespace {

// The file name part of a path: what the title shows.
std::string fileNameOf(const std::string& path)
{
    // "/a/b.x" gives "b.x"; a path that ends in a slash gives an empty name.
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name the save question uses for a document without title.
constexpr const char* UNTITLED = "Untitled";

} // namespace

bool CDocumentBase::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocumentBase::OnOpenDocument(const std::string&)
{
    return false;
}

bool CDocumentBase::OnSaveDocument(const std::string&)
{
    return false;
}

bool CDocumentBase::SaveModified()
{
    if (!IsModified()) return true;
    IAppShell* shell = getShell();
    if (shell == nullptr) return false;
    const std::string name = m_title.empty() ? UNTITLED : m_title;
    const int answer = shell->messageBox("Save changes to " + name + "?",
                                            shell::MB_YESNOCANCEL | shell::MB_ICONEXCLAMATION);
    if (answer == shell::IDNO) return true;
    if (answer != shell::IDYES) return false;
    // A failed save or a cancelled path question answers false as well, so the caller keeps the
    // contents.
    return saveDocument();
}

void CDocumentBase::OnCloseDocument()
{
    DeleteContents();
    m_pathName.clear();
    m_title.clear();
    SetModifiedFlag(false);
}

void CDocumentBase::SetPathName(const std::string& path)
{
    m_pathName = path;
    m_title = fileNameOf(path);
}

bool CDocumentBase::newDocument()
{
    return SaveModified() && OnNewDocument();
}

bool CDocumentBase::openDocument(const std::string& path)
{
    if (!SaveModified()) return false;
    if (!OnOpenDocument(path)) return false;
    SetPathName(path);
    return true;
}

bool CDocumentBase::saveDocument()
{
    if (m_pathName.empty()) return saveDocumentAs();
    // The argument refers to m_pathName itself, so SetPathName then assigns the string to itself,
    // which std::string allows.
    return saveUnder(m_pathName);
}

bool CDocumentBase::saveDocumentAs()
{
    IAppShell* shell = getShell();
    if (shell == nullptr) return false;
    const std::optional<std::string> path = shell->askSavePath(m_pathName.empty() ? m_title : m_pathName);
    // An empty path counts as a cancelled question.
    if (!path || path->empty()) return false;
    return saveUnder(*path);
}

bool CDocumentBase::closeDocument()
{
    if (!SaveModified()) return false;
    OnCloseDocument();
    return true;
}

bool CDocumentBase::saveUnder(const std::string& path)
{
    if (!OnSaveDocument(path)) return false;
    SetPathName(path);
    return true;
}
