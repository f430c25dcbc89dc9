// Memory for the small pieces that tables hold by the hundred thousand: row records and the
// texts of their fields. A load of bid data makes one row and two or three texts for every
// element it reads; from the general heap each piece would cost a call of the allocator, a
// header and, for texts, a block of at least 32 bytes, and freeing them one by one (closing
// the project) would cost as much again. Here each thread fills a chunk of its own (64 KiB,
// aligned to its size, cut from batches of 2 MiB mapped for the arena, huge pages on request) piece
// after piece, without a lock; a piece is given back from any thread, and a batch whose pieces
// were all given back (once its thread has moved on) serves the next batch, or goes back to the
// system beyond 256 MiB of such.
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
// The memory the arena has mapped for its batches while huge pages were asked for, in bytes
// (batches being filled, in use or kept for the next ones).
size_t MappedBytes() noexcept;
// The memory of the batches whose pieces all went, kept for the next pieces, in bytes.
size_t KeptBytes() noexcept;
// Whether the batches the arena maps from now on come in huge pages or page by page (from the
// start). A huge page is in memory whole from its first piece, and the first touch of 2 MiB
// costs about what one page's does: work that builds rows by the hundred thousand (a load of
// bid data) asks for them while it does, and makes its last rows page by page, so that its
// peak holds no partly used huge page.
void SetHugeBatches(bool on) noexcept;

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
