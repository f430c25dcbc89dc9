// Memory for the small pieces that tables hold by the hundred thousand: row records and the
// texts of their fields. A load of bid data makes one row and two or three texts for every
// element it reads; from the general heap each piece would cost a call of the allocator, a
// header and, for texts, a block of at least 32 bytes, and freeing them one by one (closing
// the project) would cost as much again. Here each thread fills a chunk of its own (64 KiB,
// aligned to its size, cut from batches of 2 MiB) piece after piece, without a lock; a piece
// is given back from any thread, and a batch whose pieces were all given back (once its thread
// has moved on) serves the next batch, or goes back to the heap beyond 256 MiB of such.
//
// Pieces are not reused while their chunk lives: what suits rows and texts, which are made in
// large numbers and freed together with their table, and not memory that is freed and made
// again and again (that stays with the heap).
#pragma once

#include <cstddef>

namespace row_arena {

// The largest piece taken from a chunk; larger ones come from the heap (see Fits).
inline constexpr size_t kMaxPiece = 1024;
// Pieces are aligned to this (and their sizes rounded up to it).
inline constexpr size_t kPieceAlign = 8;

constexpr bool Fits(size_t bytes) noexcept { return bytes <= kMaxPiece; }

// A piece of `bytes` (1 to kMaxPiece) from the calling thread's chunk; throws std::bad_alloc
// when no chunk can be had.
void* Take(size_t bytes);
// Gives back a piece that Take made, from any thread.
void Give(void* piece) noexcept;

// For a class whose objects come from the arena: its operator new and delete.
// Objects of a size above kMaxPiece come from the heap, as with the global operators.
struct TArenaObject {
  static void* operator new(size_t bytes) { return Fits(bytes) ? Take(bytes) : ::operator new(bytes); }
  static void operator delete(void* object, size_t bytes) noexcept {
    if (!object) return;
    if (Fits(bytes)) Give(object);
    else ::operator delete(object);
  }
};

}  // namespace row_arena
