/*
 * Makes a broker proxy, stores the session number and then installs the proxy; when construction
 * fails, the number and the installed proxy both stay as they were. The session number is one
 * value for the whole process, so making either kind of proxy changes it for both.
 */
#include "fileset/proxy/BrokerProxies.h"

#include <new>

#include "fileset/proxy/TanDICOMFileObjectWebServiceProxyImplementation.h"
#include "fileset/proxy/TanDICOMFileSetWebServiceProxyImplementation.h"

namespace ORN_dicom_impl {

void SetBrokerSession(uint32_t sessionLow, uint32_t sessionHigh) { ORN_dicom::SetSessionNumber(sessionLow, sessionHigh); }

// A failing result is cut to its low 16 bits: 0x80070020 gives 0x20, which is 32. A low word at or
// below kNotSupported becomes kFailed, so it is not passed on as if it were a proxy code.
int32_t BrokerResultCode(platform::com::HRESULT result) {
  if (result >= 0) return ORN_dicom::proxy_code::kDone;
  const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(result) & 0xFFFFu);
  return low <= ORN_dicom::proxy_code::kNotSupported ? ORN_dicom::proxy_code::kFailed : low;
}

}  // namespace ORN_dicom_impl

namespace ORN_dicom {

namespace {
template <class Proxy>
Proxy* Make() {
  // The nothrow form turns only a failed allocation into null; an exception from the constructor
  // needs the catch.
  try {
    return new (std::nothrow) Proxy();
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

iDICOM_FILE_OBJECT_PROXY* NewBrokerFileObjectProxy(uint32_t sessionLow, uint32_t sessionHigh) {
  auto* proxy = Make<ORN_dicom_impl::TanDICOMFileObjectWebServiceProxyImplementation>();
  if (!proxy) return nullptr;
  ORN_dicom_impl::SetBrokerSession(sessionLow, sessionHigh);
  ORN_dicom_impl::InstallFileObjectProxy(proxy);
  return proxy;
}

iDICOM_FILE_OBJECT_PROXY* CreateBrokerFileObjectProxy(uint32_t sessionLow, uint32_t sessionHigh) {
  return NewBrokerFileObjectProxy(sessionLow, sessionHigh);
}

iDICOM_FILE_SET_PROXY* NewBrokerFileSetProxy(uint32_t sessionLow, uint32_t sessionHigh) {
  auto* proxy = Make<ORN_dicom_impl::TanDICOMFileSetWebServiceProxyImplementation>();
  if (!proxy) return nullptr;
  ORN_dicom_impl::SetBrokerSession(sessionLow, sessionHigh);
  ORN_dicom_impl::InstallFileSetProxy(proxy);
  return proxy;
}

iDICOM_FILE_SET_PROXY* CreateBrokerFileSetProxy(uint32_t sessionLow, uint32_t sessionHigh) {
  return NewBrokerFileSetProxy(sessionLow, sessionHigh);
}

}  // namespace ORN_dicom
