// The credential store of the system the program runs on (linux/: the desktop's Secret
// Service). One store for the whole process, so that its calls can be taken one at a time.
#pragma once

#include "keyring/credential_store.h"

namespace wm::keyring {

CredentialStore& platform_credential_store();

}  // namespace wm::keyring
