// The catalogue service's base address, fixed when the front end is built.

/** HTTPS address of the service's API root, without a trailing slash. */
export const CLOUD_BASE_URL: string = __PV_CLOUD_BASE_URL__;
