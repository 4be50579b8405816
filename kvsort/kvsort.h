// KVSORT as a library: the whole program, which main.cpp starts.
#pragma once

int kvsort_main(int argc, char** argv);
