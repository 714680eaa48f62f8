/*
 * Both tests take a positive errno value, so a -errno result from the platform calls must be
 * negated before it is passed in.
 */
#include "save/platform.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qm::platform {

bool folderSyncRefused(int error) {
  return error == EINVAL || error == EACCES || error == EOPNOTSUPP ||
         error == ENOTSUP || error == ENOSYS || error == EBADF;
}

bool linkRefused(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK ||
         error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

}  // namespace qm::platform
