/*
 * Drives splits and merges from the main dialog, started by a button or by a dropped file. Both
 * ways meet in SplitFrom or MergeFrom, which build a request from the members and pass it to
 * RunEngine. The engine runs there as a job, and its log calls come back through CRunThroughDialog
 * to this dialog's own log methods. Those change only members until Refresh writes them to the
 * controls, while OnFieldChange copies typing the other way, so members and controls must be kept
 * in step.
 */
#include "ui/SplitMergeDlg.h"

#include "engine/MergeRun.h"
#include "engine/ProgressText.h"
#include "engine/SplitRun.h"
#include "framework/api/DataExchange.h"
#include "framework/api/PaintDC.h"
#include "framework/api/SystemMetrics.h"
#include "framework/api/WinApp.h"
#include "framework/api/JobContext.h"
#include "framework/api/OpenFileName.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"
#include "ui/SizeFieldText.h"
#include "ui/ProgressTitle.h"
#include "ui/RunThroughDialog.h"
#include "ui/SelectFile.h"

BEGIN_MESSAGE_MAP(CSplitMergeDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_SPLIT, &CSplitMergeDlg::OnSplit)
    ON_EN_CHANGE(IDC_SIZE, &CSplitMergeDlg::OnFieldChange)
    ON_BN_CLICKED(IDC_MERGE, &CSplitMergeDlg::OnMerge)
    ON_EN_CHANGE(IDC_TARGET, &CSplitMergeDlg::OnFieldChange)
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

CSplitMergeDlg::CSplitMergeDlg(CWnd* parent) : CDialog(IDD_MAIN, parent)
{
    m_results = "";
    m_size = "";
    m_target = "";
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

void CSplitMergeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_RESULTS, m_results);
    DDX_Text(pDX, IDC_SIZE, m_size);
    DDX_Text(pDX, IDC_TARGET, m_target);
}

BOOL CSplitMergeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The About entry is added only if its text loads, so a missing string leaves the system menu
    // as it was.
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        CString aboutMenu;
        aboutMenu.LoadString(IDS_ABOUTBOX);
        if (!aboutMenu.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The default must be in the member before UpdateData(FALSE), which copies members to
    // controls.
    m_size = zandrel::DefaultPieceSizeText();
    UpdateData(FALSE);
    DragAcceptFiles(TRUE);
    return TRUE;
}

void CSplitMergeDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command id internally, so they are masked off
    // before comparing.
    if ((id & SC_MASK) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CSplitMergeDlg::OnDestroy()
{
    WinHelp(0, HELP_QUIT);
    CDialog::OnDestroy();
}

void CSplitMergeDlg::OnPaint()
{
    // Only a minimized window draws its own icon; otherwise the base class paints.
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Adding 1 before halving rounds an odd gap up: a 37-pixel width and a 32-pixel icon give (37
    // - 32 + 1) / 2 = 3.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CSplitMergeDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CSplitMergeDlg::OnSplit()
{
    const std::string source = SelectFile("Select a file");
    if (source.empty())
        return;
    SplitFrom(source);
}

void CSplitMergeDlg::SplitFrom(const std::string& source)
{
    // m_size is already current here, since OnFieldChange copies each edit into it. The request
    // takes the size now, so later typing does not alter this run.
    const zandrel::CSplitRequest request{.source = {source},
                                         .sizes = zandrel::CPieceLengths::OfSize(zandrel::ReadPieceBytes(m_size.Str()))};
    RunEngine([&](zandrel::CResultsLog& log,
                  const zandrel::CRunSettings& settings) { zandrel::RunSplit(request, log, settings); },
              "Stop the split?");
}

bool CSplitMergeDlg::HasTarget()
{
    if (!m_target.IsEmpty())
        return true;
    MessageBox("Alert!! you must enter a target filename.", nullptr, MB_OK);
    return false;
}

void CSplitMergeDlg::OnMerge()
{
    // The target is checked before the picker opens, so the user isn't asked for a piece that
    // could not be merged.
    if (!HasTarget())
        return;
    const std::string piece = SelectFile("Select a splitted file");
    if (piece.empty())
        return;
    MergeFrom(piece);
}

void CSplitMergeDlg::MergeFrom(const std::string& piece)
{
    const zandrel::CMergeRequest request{.piecePath = piece, .target = {m_target.Str()}};
    RunEngine([&](zandrel::CResultsLog& log,
                  const zandrel::CRunSettings& settings) { zandrel::RunMerge(request, log, settings); },
              "Stop the merge?");
}

void CSplitMergeDlg::RunEngine(const std::function<void(zandrel::CResultsLog&, const zandrel::CRunSettings&)>& run,
                               const char* stopQuestion)
{
    zandrel::CProgressText progress;
    // Cleared first so that a run which notes no outcome does not announce the previous run's.
    m_outcome.clear();
    // The lambdas hold run and progress by reference, and m_outcome is read right after this call,
    // so RunJob must not return before the job has ended.
    RunJob(
        [&](CJobContext& job) {
            CRunThroughDialog through(job, *this);
            zandrel::CRunSettings settings;
            settings.monitor = &through;
            // The dialog reports success only once the files are on the disk.
            settings.syncToDisk = true;
            run(through, settings);
            // Delivers whatever the run logged after its last refresh, including its outcome,
            // before through goes out of scope.
            through.Flush();
        },
        stopQuestion,
        [&progress](const std::string& title, const CJobContext& job) {
            const auto now = zandrel::CProgressText::Clock::now();
            // Between the times progress allows, an empty string is returned instead of a new
            // title.
            if (!progress.IsTimeToShow(now))
                return std::string();
            return MakeProgressTitle(title, job.BytesDone(), job.BytesTotal(), progress.SecondsAt(now));
        });
    // A screen reader hears how the run ended without looking for it at the end of the log.
    if (!m_outcome.empty())
        AnnounceOutcome(IDC_RESULTS, m_outcome);
}

void CSplitMergeDlg::OnDropFiles(HDROP drop)
{
    const int control = drop->ControlId();
    const bool takesDrops = control == IDC_SPLIT || control == IDC_MERGE || control == IDC_TARGET;
    // A drop must be exactly one file, not a folder, and nothing is taken while a job runs.
    if (!takesDrops || IsJobRunning() || drop->Files().size() != 1 || drop->Files().front().isFolder)
        return;
    // Acceptance comes before the preview test because a preview also needs the answer; past that
    // test the drop is real and may change state.
    drop->Accept();
    if (drop->IsPreview())
        return;
    const std::string path = drop->Files().front().path;
    if (control == IDC_TARGET) {
        m_target = path;
        UpdateData(FALSE);
        return;
    }
    // Dropping on Merge without a target brings up the alert and stops before the current folder
    // changes.
    if (control == IDC_MERGE && !HasTarget())
        return;
    // As a file chosen in the picker does, the dropped file's folder becomes the current folder.
    EnterFolderOfFile(path);
    if (control == IDC_SPLIT)
        SplitFrom(path);
    else
        MergeFrom(path);
}

void CSplitMergeDlg::OnFieldChange()
{
    // Without this copy, the next UpdateData(FALSE), such as a log refresh during a run, would
    // overwrite what the user typed with the old member values.
    UpdateData(TRUE);
}

void CSplitMergeDlg::Replace(std::string_view text)
{
    m_results = text;
}

void CSplitMergeDlg::Append(std::string_view text)
{
    m_results += text;
}

void CSplitMergeDlg::Refresh()
{
    UpdateData(FALSE);
}

void CSplitMergeDlg::NoteOutcome(std::string_view outcome)
{
    m_outcome.assign(outcome);
}
