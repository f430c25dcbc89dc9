#pragma once
int View();
