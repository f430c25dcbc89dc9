// Layers: alpha below beta, beta's window on top; headers include each other only downwards.
#pragma once
int A();
