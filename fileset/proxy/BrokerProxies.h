// Creating the data-broker proxies of a session with a host: each stores the session number
// for every broker call and installs its proxy into the process-wide pointer, deleting the
// previous proxy. A proxy is made even when the broker cannot be loaded (its operations then
// answer 7); null only when the proxy itself cannot be made.
#pragma once

#include <cstdint>

#include "fileset/proxy/FileAccessProxies.h"

namespace ORN_dicom {

iDICOM_FILE_OBJECT_PROXY* NewBrokerFileObjectProxy(uint32_t sessionLow, uint32_t sessionHigh);
iDICOM_FILE_OBJECT_PROXY* CreateBrokerFileObjectProxy(uint32_t sessionLow, uint32_t sessionHigh);
iDICOM_FILE_SET_PROXY* NewBrokerFileSetProxy(uint32_t sessionLow, uint32_t sessionHigh);
iDICOM_FILE_SET_PROXY* CreateBrokerFileSetProxy(uint32_t sessionLow, uint32_t sessionHigh);

}  // namespace ORN_dicom

namespace ORN_dicom_impl {
void SetBrokerSession(uint32_t sessionLow, uint32_t sessionHigh);
}
