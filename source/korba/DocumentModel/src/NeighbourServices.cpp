#include "DocumentModel/NeighbourServices.h"

DocumentModelServices& DocumentModelHooks() {
    static DocumentModelServices services;
    return services;
}
