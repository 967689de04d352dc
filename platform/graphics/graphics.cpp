#include "graphics.h"

namespace gfx {

// Bodies still to come: every call below is a placeholder that does nothing.

void EGAVGA_driver() {}
int registerbgidriver(void (*driver)()) {
    return driver == EGAVGA_driver ? VGA : grInvalidDriver;
}
void initgraph(int* graphdriver, int* graphmode, const char*) {
    if (graphdriver != nullptr) *graphdriver = grNotDetected;
    (void)graphmode;
}
int graphresult() {
    return grNotDetected;
}
const char* grapherrormsg(int) {
    return "";
}
void closegraph() {}
void restorecrtmode() {}
void setgraphmode(int) {}
int getgraphmode() {
    return 0;
}
int getmaxmode() {
    return 0;
}
void detectgraph(int* graphdriver, int* graphmode) {
    if (graphdriver != nullptr) *graphdriver = VGA;
    if (graphmode != nullptr) *graphmode = VGAHI;
}
const char* getdrivername() {
    return "";
}
const char* getmodename(int) {
    return "";
}
int getmaxx() {
    return 639;
}
int getmaxy() {
    return 479;
}
int getmaxcolor() {
    return 15;
}
void setcolor(int) {}
int getcolor() {
    return 0;
}
void setbkcolor(int) {}
int getbkcolor() {
    return 0;
}
void setfillstyle(int, int) {}
void setfillpattern(const char*, int) {}
void setwritemode(int) {}
void cleardevice() {}
void putpixel(int, int, int) {}
unsigned getpixel(int, int) {
    return 0;
}
void line(int, int, int, int) {}
void lineto(int, int) {}
void linerel(int, int) {}
void moveto(int, int) {}
void moverel(int, int) {}
int getx() {
    return 0;
}
int gety() {
    return 0;
}
void rectangle(int, int, int, int) {}
void bar(int, int, int, int) {}
unsigned imagesize(int, int, int, int) {
    return 0;
}
void getimage(int, int, int, int, void*) {}
void putimage(int, int, const void*, int) {}
void settextstyle(int, int, int) {}
void setusercharsize(int, int, int, int) {}
void settextjustify(int, int) {}
int textwidth(const char*) {
    return 0;
}
int textheight(const char*) {
    return 0;
}
void outtext(const char*) {}
void outtextxy(int, int, const char*) {}
void reset() {}

} // namespace gfx
