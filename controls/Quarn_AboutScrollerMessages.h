/* Messages of the scrolling text control, numbered from WM_USER + 1000. Plain
 * preprocessor definitions so that resource scripts can include this file as well. */
#ifndef QUARN_ABOUTSCROLLERMESSAGES_H
#define QUARN_ABOUTSCROLLERMESSAGES_H

#define ASM_GETTEXTCOLOR 2024 /* result: the text colour */
#define ASM_GETBKCOLOR 2025   /* result: the background colour */
#define ASM_SETCOLORS 2026    /* wParam: text colour, lParam: background colour */
#define ASM_SETDELAY 2027     /* wParam: pause of the worker after each step, in ms */
#define ASM_STEP 2028         /* repaint request the worker sends after each step */

#endif
