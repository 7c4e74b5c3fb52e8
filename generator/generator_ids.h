/* Resource and control ids shared by the patch generator's resource script, its code and
   its window test. Plain #define lines only: the resource compiler reads this file too. */
#ifndef PBO_GENERATOR_IDS_H
#define PBO_GENERATOR_IDS_H

#define IDI_GENERATOR 1

/* The menu's commands. */
#define IDM_NEW 201
#define IDM_OPEN 202
#define IDM_SAVE 203
#define IDM_SAVE_AS 204
#define IDM_EXIT 205

/* The fields, each with the line under it that shows its problem. */
#define IDC_TITLE 301
#define IDC_TITLE_PROBLEM 302
#define IDC_TARGETS 303
#define IDC_TARGET_ADD 304
#define IDC_TARGET_REMOVE 305
#define IDC_TARGET_UP 306
#define IDC_TARGET_DOWN 307
#define IDC_TARGET_ARCHIVE 308
#define IDC_TARGET_FILES 309
#define IDC_TARGET_BROWSE 310
#define IDC_TARGETS_PROBLEM 311
#define IDC_DESCRIPTION 312
#define IDC_DESCRIPTION_BROWSE 313
#define IDC_DESCRIPTION_PROBLEM 314
#define IDC_BANNER 315
#define IDC_BANNER_BROWSE 316
#define IDC_BANNER_PROBLEM 317
#define IDC_BANNER_PICTURE 318
#define IDC_ICON_FILE 319
#define IDC_ICON_FILE_BROWSE 320
#define IDC_ICON_FILE_PROBLEM 321
#define IDC_LINK 322
#define IDC_LINK_PROBLEM 323
#define IDC_CREDIT 324
#define IDC_CREDIT_PROBLEM 325
/* A target made from two versions: the archive it was made for, the new version (an
   archive or a folder) and the entries it takes out. Their problems show in the target
   list's problem line, with the other fields of a target. */
#define IDC_TARGET_FROM 326
#define IDC_TARGET_FROM_BROWSE 327
#define IDC_TARGET_TO 328
#define IDC_TARGET_TO_ARCHIVE 329
#define IDC_TARGET_TO_FOLDER 334
#define IDC_TARGET_REMOVALS 335
/* The project's version, optional. */
#define IDC_VERSION 336
#define IDC_VERSION_PROBLEM 337

/* Making and trying the runner. */
#define IDC_BUILD 330
#define IDC_TRY 331
#define IDC_SUMMARY 332
#define IDC_PROGRESS 333

#endif
