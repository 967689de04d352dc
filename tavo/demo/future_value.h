// The future-value calculator of the demonstration: a form of five fields (current year, account
// balance, interest rate, compounding, annual deposit), each with its help screen, and on F9 a
// pop-up table of the account's value at the end of each of the next 15 years.
#pragma once

// Draws the calculator's screen: the form's box with its labels and the box of instructions.
void future_value_screen();
// Runs the form on that screen until ESC.
void future_value_form();
