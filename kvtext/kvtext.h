// KVTEXT as a library: the whole program, which main.cpp starts.
#pragma once

int kvtext_main(int argc, char** argv);
