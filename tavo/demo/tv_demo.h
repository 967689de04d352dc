// tv_demo: the demonstration of the TAVO library. A main menu leads to an introduction screen, a
// self-running quick demo of the library's features, the future-value calculator and Exit (with
// a confirmation). Help screens come from tv_demo.hlp in the current directory.
//
// The program takes no arguments and ends with exit status 1 in every case, after clearing the
// screen and printing its closing line on standard output.
#pragma once

int tv_demo_main(int argc, char** argv);
