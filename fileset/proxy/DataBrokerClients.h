// The COM clients of the host's data broker: one client type per broker interface, each
// loading "Fetchbay.dll" by file name (beside the program, no registry) and asking its class
// for that interface. Clients of one interface share the loaded module and class factory.
#pragma once

#include <string>

#include "components/fetchbay/FetchbayInterface.h"
#include "platform/com/ComClient.h"

namespace orn_com {

// The client of interface I: the interface (null when creating the instance failed), the
// system's message for the last failure and the last result (-1 before the first attempt).
template <class I>
class com_client : public platform::com::ComClient<I> {
 public:
  com_client(platform::com::IUnknown* outer, const platform::com::CLSID& clsid, const platform::com::IID& iid,
             const char* dllFileName)
      : platform::com::ComClient<I>(outer, clsid, iid, dllFileName ? dllFileName : "") {}
};

}  // namespace orn_com

namespace ORN_dicom_com {

class TanDLLClientWebServiceProxy : public orn_com::com_client<IDataBroker> {
 public:
  TanDLLClientWebServiceProxy() : com_client(nullptr, CLSID_DataBroker, IID_IDataBroker, kFetchbayFileName) {}
  ~TanDLLClientWebServiceProxy() = default;
};
class TanDLLClientWebServiceProxy2 : public orn_com::com_client<IDataBroker2> {
 public:
  TanDLLClientWebServiceProxy2() : com_client(nullptr, CLSID_DataBroker, IID_IDataBroker2, kFetchbayFileName) {}
  ~TanDLLClientWebServiceProxy2() = default;
};
class TanDLLClientWebServiceProxy3 : public orn_com::com_client<IDataBroker3> {
 public:
  TanDLLClientWebServiceProxy3() : com_client(nullptr, CLSID_DataBroker, IID_IDataBroker3, kFetchbayFileName) {}
  ~TanDLLClientWebServiceProxy3() = default;
};
class TanDLLClientWebServiceProxy4 : public orn_com::com_client<IDataBroker4> {
 public:
  TanDLLClientWebServiceProxy4() : com_client(nullptr, CLSID_DataBroker, IID_IDataBroker4, kFetchbayFileName) {}
  ~TanDLLClientWebServiceProxy4() = default;
};
class TanDLLClientWebServiceProxy5 : public orn_com::com_client<IDataBroker5> {
 public:
  TanDLLClientWebServiceProxy5() : com_client(nullptr, CLSID_DataBroker, IID_IDataBroker5, kFetchbayFileName) {}
  ~TanDLLClientWebServiceProxy5() = default;
};

}  // namespace ORN_dicom_com
