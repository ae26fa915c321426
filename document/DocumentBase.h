#pragma once
// The document half of the program's document/view framework, free of any GUI library: the
// modified flag, the path and title, the framework's steps (new, open, save, delete contents,
// the save question) and the commands that run them in the framework's order. The concrete
// document (CTarnixDoc) overrides the steps; the user interface's document template and frame
// use the commands and add the views.
//
// Questions go to the application shell (IAppShell); without a shell nothing can be asked, so
// a modified document is not given up (SaveModified answers false).
//
// Everything runs on the user-interface thread except SetModifiedFlag and IsModified, which
// the change observers call from whatever thread changes the model.
#include <atomic>
#include <string>

class IAppShell;

class CDocumentBase {
public:
    CDocumentBase() = default;
    virtual ~CDocumentBase() = default;
    CDocumentBase(const CDocumentBase&) = delete;
    CDocumentBase& operator=(const CDocumentBase&) = delete;

    void setShell(IAppShell* shell) { m_pShell.store(shell, std::memory_order_release); }
    // Also read from the threads that post requests through the shell.
    IAppShell* getShell() const { return m_pShell.load(std::memory_order_acquire); }

    // ---- Steps the concrete document overrides ---------------------------------------------
    // Empties the document.
    virtual void DeleteContents() {}
    // A new, empty document: contents deleted, no path, not modified.
    virtual bool OnNewDocument();
    // Reads the file into the document; the base has nothing to read and refuses.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the document into the file; the base has nothing to write and refuses.
    virtual bool OnSaveDocument(const std::string& path);
    // Asks whether to save a modified document (Yes saves, No gives it up, Cancel keeps it).
    // True when the caller may go on and drop the contents.
    virtual bool SaveModified();
    // The document is closed: contents deleted, no path, not modified.
    virtual void OnCloseDocument();

    bool IsModified() const { return m_bModified.load(std::memory_order_acquire); }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified.store(modified, std::memory_order_release); }

    const std::string& GetPathName() const { return m_pathName; }
    // Stores the path; the title becomes its file name.
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    // ---- Commands, each with the framework's order of steps -----------------------------------
    // Save question, then OnNewDocument.
    bool newDocument();
    // Save question, then OnOpenDocument; the path and title change only when it succeeded.
    bool openDocument(const std::string& path);
    // Saves under the document's path, or asks for one when it has none.
    bool saveDocument();
    // Asks for a path and saves under it; the path and title change only when it succeeded.
    bool saveDocumentAs();
    // Save question, then OnCloseDocument; false (nothing closed) when the user cancelled.
    bool closeDocument();

private:
    // Writes under the path and takes it as the document's path on success.
    bool saveUnder(const std::string& path);

    std::atomic<IAppShell*> m_pShell{nullptr};
    std::atomic<bool> m_bModified{false};
    std::string m_pathName;
    std::string m_title;
};
