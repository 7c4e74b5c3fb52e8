/* Resource and control ids shared by the resource script and the runner's code.
   Plain #define lines only: the resource compiler reads this file too. */
#ifndef PBO_RESOURCE_IDS_H
#define PBO_RESOURCE_IDS_H

/* Icon of the error box; the same picture as MAINICON. */
#define IDI_ERRORBOX 100
/* The payload's banner, shown by the main window's picture control. */
#define IDB_BANNER 104
/* The payload's description text, resource type "BINRES". */
#define IDR_DESCRIPTION 3

/* Main window controls. */
#define IDC_GROUP 0
#define IDC_BANNER 101
#define IDC_PROGRESS 102
#define IDC_STATUS 103
#define IDC_PERCENT 104
#define IDC_INFORMATION 105
#define IDC_APPLY 106

/* Information window controls. */
#define IDC_INFO_OK 4001
#define IDC_INFO_LINK 4002
#define IDC_INFO_SCROLLER 4003
/* The second credit line, naming the maker's team: found by this id to be rewritten. */
#define IDC_INFO_CREDIT 4004

#endif
