#pragma once
int Helper();
