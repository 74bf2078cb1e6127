import type { HandleClientError } from '@sveltejs/kit';

// Errors that reach this hook with a status other than 404 are faults of our own code, so they
// go to the console and the page shows a plain 500.
export const handleError: HandleClientError = ({ error, status, message }) => {
  if (status === 404) return { message };
  console.error(error);
  return { message: 'Internal Error' };
};
