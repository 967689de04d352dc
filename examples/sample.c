/* Sums the even numbers of a table and counts the odd ones. */
int sum_even(int *table, int n)
{
    int sum = 0, odd = 0, i;

    for (i = 0; i < n; i++) {
        if (table[i] % 2 == 0)
            sum += table[i];
        else
            odd++;
    }
    while (odd > 0) {
        report(odd);    /* one line per odd number */
        odd--;
    }
    switch (sum) {
    case 0:
        puts("nothing");
        break;
    default:
        printf("%d\n", sum);
    }
    return sum;
}
