// KVBENCH as a library: the whole program, which main.cpp starts.
#pragma once

int kvbench_main(int argc, char** argv);
