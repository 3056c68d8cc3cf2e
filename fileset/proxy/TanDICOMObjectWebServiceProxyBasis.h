// What both data-broker proxies share: the five broker clients, created in interface order
// and destroyed in reverse, and the guard every broker operation runs in.
#pragma once

#include <cstdint>

#include "fileset/proxy/DataBrokerClients.h"
#include "fileset/proxy/ProxyCodes.h"

namespace ORN_dicom_impl {

// The proxy code of a broker result: 0 for success (any result that is not negative);
// for a failure its low 16 bits, except that low bits which would read as one of the
// proxy's own codes (0 to 8: 0x80040000 must not pass for "done") give "failed".
int32_t BrokerResultCode(platform::com::HRESULT result);

class TanDICOMObjectWebServiceProxyBasis {
 public:
  TanDICOMObjectWebServiceProxyBasis() = default;
  virtual ~TanDICOMObjectWebServiceProxyBasis() = default;
  TanDICOMObjectWebServiceProxyBasis(const TanDICOMObjectWebServiceProxyBasis&) = delete;
  TanDICOMObjectWebServiceProxyBasis& operator=(const TanDICOMObjectWebServiceProxyBasis&) = delete;

 protected:
  // Runs `call` with the client's interface: 7 when the client has none, 6 when anything
  // throws, else the code of the broker's result.
  template <class Client, class Call>
  static int32_t CallBroker(Client& client, Call call) {
    auto* broker = client.Get();
    if (!broker) return ORN_dicom::proxy_code::kNotPresent;
    try {
      return BrokerResultCode(call(broker));
    } catch (...) {
      return ORN_dicom::proxy_code::kException;
    }
  }

  // Members are destroyed in reverse order: IDataBroker5 first.
  ORN_dicom_com::TanDLLClientWebServiceProxy FBroker;
  ORN_dicom_com::TanDLLClientWebServiceProxy2 FBroker2;
  ORN_dicom_com::TanDLLClientWebServiceProxy3 FBroker3;
  ORN_dicom_com::TanDLLClientWebServiceProxy4 FBroker4;
  ORN_dicom_com::TanDLLClientWebServiceProxy5 FBroker5;
};

}  // namespace ORN_dicom_impl
