#pragma once
// The shared connection opened on the benchmark's database and the system
// administrator logged in, as the main window has them after login; message
// boxes answer OK at once. Safe to call more than once.
void BenchLogIn();
