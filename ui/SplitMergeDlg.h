#pragma once

#include "engine/ResultsLog.h"
#include "engine/RunSettings.h"
#include "framework/api/CString.h"
#include "framework/api/Dialog.h"

#include <functional>
#include <string>

// The main dialog: Split and Merge, the piece size, the merge target and the results log, kept in
// step with their controls; it opens the About box from its system menu.
class CSplitMergeDlg : public CDialog, public zandrel::CResultsLog {
public:
    explicit CSplitMergeDlg(CWnd* parent = nullptr);

    // The results log, exchanged with IDC_RESULTS.
    CString m_results;
    // The piece size as typed, exchanged with IDC_SIZE.
    CString m_size;
    // The merge target as typed, exchanged with IDC_TARGET.
    CString m_target;

    // Makes the text the whole results log; the pane shows it at the next refresh.
    void Replace(std::string_view text) override;

    // Adds the text at the end of the results log; the pane shows it at the next refresh.
    void Append(std::string_view text) override;

    // Writes the log, the size and the target into their controls.
    void Refresh() override;

    // Keeps how the run ended, which the results pane offers a screen reader once the run is over.
    void NoteOutcome(std::string_view outcome) override;

protected:
    DECLARE_MESSAGE_MAP()

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnDestroy();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSplit();
    void OnMerge();
    void OnFieldChange();

    // A file dropped on Split splits it, one dropped on Merge merges from it, one dropped on the target
    // field becomes the target; any other drop is refused.
    void OnDropFiles(HDROP drop);

    // Splits the file as Split does once the picker has given it.
    void SplitFrom(const std::string& source);

    // Merges from the piece as Merge does once the picker has given it.
    void MergeFrom(const std::string& piece);

    // True when a target is typed; otherwise alerts that it is missing.
    bool HasTarget();

    // Runs one split or merge off the dialog's thread, its log and progress shown in the dialog, and
    // asks the question before the user stops it.
    void RunEngine(const std::function<void(zandrel::CResultsLog&, const zandrel::CRunSettings&)>& run,
                   const char* stopQuestion);

    HICON m_hIcon;
    std::string m_outcome;  // how the last run ended, as its log said
};
