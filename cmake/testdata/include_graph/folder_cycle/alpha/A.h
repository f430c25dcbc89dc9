// The folders include each other: alpha's source needs beta, beta's source needs alpha.
#pragma once
int A();
