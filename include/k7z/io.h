/** A host's own file access, for clips that live in memory, in an archive or on a network. */
#ifndef K7Z_IO_H
#define K7Z_IO_H

#include "base.h"

enum IoMode {
  IO_MODE_READ = 1, /**< Open an existing file. */
  IO_MODE_WRITE = 2 /**< Create or truncate. */
};

/** What IoInterface::open answers when the open fails, and when the library should open the file itself. */
#define K7Z_IO_FAILED UINT64_C(0)
#define K7Z_IO_NOT_HANDLED UINT64_MAX

#ifdef __cplusplus
/**
 * Serves every file that the library reads or writes. An open file keeps the interface that opened it, so the object
 * must outlive those files. It is called from the host's threads and from the library's.
 *
 * It must not call the library, but it may fork(), as a host does that starts a helper there. The library's call that
 * it serves then goes on in both processes once it returns, with what that call holds, and the child may use the
 * library as after any fork (base.h); a child that execs or exits needs nothing more. The fork waits as any fork does,
 * but for nothing that the call itself holds.
 *
 * K7Z_IO_FAILED to an IO_MODE_READ open says that the file is not there: a clip's segments end before it, and a save
 * makes a sidecar anew. For a file that is there but cannot be read, answer a handle whose reads fail, so that a clip
 * fails to open rather than open short, and a sidecar is not replaced by one that lost what could not be read. A size
 * of 0 is taken for an empty file only if a read of its first byte fails; otherwise the file counts as one that failed.
 *
 * A new file that the library makes, a segment of a clip being written (.K7Z) or the LUT file that a copy takes
 * beside it, never replaces anything (writing.h). Through an interface the library can neither create a file
 * exclusively nor remove one, so it first opens the name with IO_MODE_READ, and opens it with IO_MODE_WRITE only if
 * that fails. Where other programs or users share the interface's folders, it keeps the promise only if its
 * IO_MODE_WRITE open of such a file makes it in one step with the check that the name is free, follows no link, and
 * fails where anything has the name by then. A sidecar and the copy beside it are written over on purpose.
 *
 * Each call may be slow, as over a network, so the library reads in few and large pieces. A K7Z file without its index,
 * as a recording cut off by a power cut leaves it, is scanned atom by atom (its frames, sound blocks and the like):
 * 1 MiB at a time where the atoms are small, and past each atom of 256 KiB or more only the heads that lie close behind
 * it, in one call. Such a scan costs about one call for each MiB of the file and one for each such atom, and reads
 * little of those atoms' bytes.
 *
 * A save cannot rename, so it first writes the new text to a file beside the sidecar, named as the sidecar with ".new"
 * appended, and cuts and writes the sidecar only once that copy is whole. The copy is emptied once the sidecar is whole
 * again, with the new text or with the old one written back, or when the copy itself could not be written. An
 * interface that serves a sidecar must take that file too: if it leaves it to the library, the save fails. A save on
 * disk that leaves the sidecar whole removes such a copy too, or empties it in a folder that it cannot write.
 *
 * When the writes in place fail and the old text cannot be written back either, the save answers 0 and leaves the
 * sidecar missing, empty or cut short, while the copy holds the new text whole. A save whose open of the sidecar for
 * writing fails keeps the copy too, since that open may have cut the sidecar. The copy stands in for the sidecar only
 * while the sidecar gives no sidecar document of its own (a root element sidecar of version 2.0, without an XML
 * error), and only if the copy gives one. The library then reads the copy wherever it reads the sidecar: an open,
 * K7Z_AAN and the next save all find the new look and everything else that the file held, and a clip opened then lists
 * the copy among its files (K7Z_ACM). That save writes the sidecar in place and empties the copy only once the sidecar
 * is whole; no save writes over a copy that is the only whole text, or saves while that copy is there but cannot be
 * read. A sidecar that gives a document is read by itself, whatever copy lies beside it. A host need do nothing. To
 * mend the sidecar by hand for other applications, put such a copy in its place. Text after the root element that is
 * not markup is not read, and a save refuses a file that has some, sidecar or copy, since it would lose it; markup
 * there, such as a comment, is read and kept.
 */
class IoInterface {
 public:
  virtual ~IoInterface() = default;
  /** @param mode  An IoMode. @return A handle of the host's choosing, K7Z_IO_FAILED or K7Z_IO_NOT_HANDLED. */
  virtual uint64_t open(const char* path, uint32_t mode) = 0;
  /** The file's size in bytes. */
  virtual uint64_t size(uint64_t handle) = 0;
  virtual void close(uint64_t handle) = 0;
  /** @return 1 only if exactly `length` bytes were read from `offset`. */
  virtual ApiBool read(void* buffer, uint64_t length, uint64_t offset, uint64_t handle) = 0;
  /** Appends. @return 1 only if all `length` bytes were written. */
  virtual ApiBool write(const void* buffer, uint64_t length, uint64_t handle) = 0;
  /** @return 1 if the folder was made or exists. Otherwise the library tries to make it itself. */
  virtual ApiBool makeDirectory(const char* path) = 0;
};
#else
typedef struct IoInterface IoInterface;
#endif

/** Serves all files that are opened from now on through `io`. Null changes nothing. */
K7Z_API void K7Z_HAH(IoInterface* io);

/** Goes back to the library's own file access. Files that are open stay with the interface that opened them. */
K7Z_API void K7Z_HAI(void);

#endif
