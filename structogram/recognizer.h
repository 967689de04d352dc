// The structure recognizer, the analysis pass cssrcaly: takes the source token by token, keeps the
// stack of open structures, and writes text, structure and part records into the work file while
// it counts the width of every structure. The hooks of the statement table (the cssidori
// routines) decide where a structure or one of its parts begins and ends.
#pragma once

#include <cstdint>

#include "statements.h"

namespace kvad {

// Called with the source and the work file open and run_status 0. Leaves run_status at 4 when a
// structure was still open at the end of the source; out of memory it stops the run (messages.h).
void cssrcaly();

// Whether the next token decides whether an if goes on with an else (a then part is complete).
bool else_check_pending();

// Empties the nesting stack and puts the recognizer's state back to its start (part of reset).
void reset_recognizer();

// Test hooks (0 accepts the record, non-zero rejects it).
int test_open_brace(statement& s);
int test_close_brace(statement& s);
int test_open_paren(statement& s);
int test_close_paren(statement& s);
int test_semicolon(statement& s);
int test_assign(statement& s);
int test_do(statement& s);
int test_while(statement& s);

// After hooks (non-zero: handle the current statement again without reading).
int cont_cond(statement& s);
int cont_fi(statement& s);
int test_contx_end(statement& s);
int test_contx_stme(statement& s);
int test_nest_end(statement& s);

} // namespace kvad
