// Symbol visibility of the Fundament library: it is built with hidden visibility and
// exports only what carries FUNDAMENT_API.
#pragma once

#define FUNDAMENT_API __attribute__((visibility("default")))
