#pragma once
// The data file's pages are encrypted and authenticated by the engine's
// OpenSSL provider. As shipped it makes a new cipher and MAC context for
// every page and looks the algorithm up each time (on OpenSSL 3 under a
// process-wide lock, so that the parts of a long read wait on each other).
// installPageCrypto() gives the provider a cipher and a MAC that keep one
// context a thread and its key schedule: the same bytes on the disk, found
// equal to the provider's own on test vectors before they are put in place.

#include <QByteArray>

namespace db::detail {

// Once per process, before the first data file is opened. Returns whether
// the faster cipher is in place; if the library is not the one expected, or
// a test vector differs, the provider's own stays.
bool installPageCrypto();

// The key the engine derives from a passphrase for a file of this salt (its
// first 16 bytes) and kdf_iter, as the raw key form "x'…'" that opens the
// file without deriving it again. Empty when it cannot be made.
QByteArray rawKeyOf(const QByteArray &passphrase, const QByteArray &salt, int iterations);

}  // namespace db::detail
