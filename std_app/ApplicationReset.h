#pragma once
// Puts every process-wide object the application brings up back to its
// state before start-up, so tests can run the application again in-process.

void resetApplicationStateForTests();
