// The identifiers of Zandrel's resources, shared by the resource script and the code.
#pragma once

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDR_MAINFRAME 128
#define IDC_SPLIT 1000
#define IDC_MERGE 1001
#define IDC_RESULTS 1002
#define IDC_SIZE 1003
#define IDC_TARGET 1004
